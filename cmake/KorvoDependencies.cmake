# Every outside dependency is found once, here. All are Debian packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Quick WebEngineWidgets
	WebChannel Test X11Extras)
find_package(libobs REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS system)
pkg_check_modules(JANSSON REQUIRED IMPORTED_TARGET jansson)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

# GL through libglvnd: EGL contexts of our own and the GL calls made on them.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
# libyuv ships no CMake or pkg-config file in Debian.
find_path(LIBYUV_INCLUDE_DIR libyuv.h REQUIRED)
find_library(LIBYUV_LIBRARY yuv REQUIRED)
add_library(Korvo::yuv UNKNOWN IMPORTED)
set_target_properties(Korvo::yuv PROPERTIES IMPORTED_LOCATION ${LIBYUV_LIBRARY}
	INTERFACE_INCLUDE_DIRECTORIES ${LIBYUV_INCLUDE_DIR})

# The views: level icons (Svg) and the X display of native windows (X11Extras).
find_package(Qt5 5.15 REQUIRED COMPONENTS Svg X11Extras)

# The device dialog plays its test sound through Qt Multimedia (GStreamer underneath).
find_package(Qt5 5.15 REQUIRED COMPONENTS Multimedia)

# Speech recognition: pocketsphinx and sphinxbase. pocketsphinx's pkg-config file names an
# include folder Debian does not have, so its header and library are found by hand.
pkg_check_modules(SPHINXBASE REQUIRED IMPORTED_TARGET sphinxbase)
find_path(POCKETSPHINX_INCLUDE_DIR pocketsphinx.h PATH_SUFFIXES pocketsphinx REQUIRED)
find_library(POCKETSPHINX_LIBRARY pocketsphinx REQUIRED)
add_library(Korvo::pocketsphinx UNKNOWN IMPORTED)
set_target_properties(Korvo::pocketsphinx PROPERTIES IMPORTED_LOCATION ${POCKETSPHINX_LIBRARY}
	INTERFACE_INCLUDE_DIRECTORIES ${POCKETSPHINX_INCLUDE_DIR}
	INTERFACE_LINK_LIBRARIES PkgConfig::SPHINXBASE)
# Debian's models (US English: package pocketsphinx-en-us).
pkg_get_variable(POCKETSPHINX_MODEL_DIR pocketsphinx modeldir)
