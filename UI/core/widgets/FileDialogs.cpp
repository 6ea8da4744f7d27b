#include "FileDialogs.h"
#include "DataFiles.h"
#include "OBSApp.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{

QString &LastImageFolder()
{
	static QString folder;
	return folder;
}

QString &LastMediaFolder()
{
	static QString folder;
	return folder;
}

// Where a picker opens: the folder of its last pick while that still exists, else the
// user's own home (not the HOME a launcher may have moved for the web engine).
QString StartFolder(const QString &last)
{
	return !last.isEmpty() && QFileInfo(last).isDir() ? last : UserHomeFolder();
}

QString &LastDocumentFolder()
{
	static QString folder;
	return folder;
}

} // namespace

QString OpenImageFileDialog(QWidget *parent)
{
	const QString filter = "All formats (*.bmp *.tga *.png *.jpeg *.jpg *.gif);;"
			       "BMP Files (*.bmp);;Targa Files (*.tga);;PNG Files (*.png);;"
			       "JPEG Files (*.jpeg *.jpg);;GIF Files (*.gif)";
	QString path = QFileDialog::getOpenFileName(parent, QTStr("ImageFiles"),
						    StartFolder(LastImageFolder()), filter);
	if (!path.isEmpty())
		LastImageFolder() = QFileInfo(path).absolutePath();
	return path;
}

QStringList OpenMediaFilesDialog(QWidget *parent)
{
	QString filter = QTStr("AllMediaFiles") +
			 " (*.mp4 *.ts *.mov *.flv *.mkv *.avi *.mp3 *.ogg *.aac *.wav *.webm);;" +
			 QTStr("VideoFiles") + " (*.mp4 *.ts *.mov *.flv *.mkv *.avi *.webm);;" +
			 QTStr("AudioFiles") + " (*.mp3 *.aac *.ogg *.wav);;";
	QStringList paths = QFileDialog::getOpenFileNames(parent, QTStr("MediaFiles"),
							  StartFolder(LastMediaFolder()), filter);
	if (!paths.isEmpty())
		LastMediaFolder() = QFileInfo(paths.first()).absolutePath();
	return paths;
}

QStringList OpenDocumentFilesDialog(QWidget *parent, const QString &documentFilter,
				    const QString &imageFilter)
{
	// Everything that can be uploaded shows at first; each kind has its entry too.
	const QRegularExpression patterns("\\(([^)]*)\\)");
	const QString all = patterns.match(documentFilter).captured(1) + " " +
			    patterns.match(imageFilter).captured(1);
	const QString filter = QTStr("AllDocumentFiles") + " (" + all + ");;" +
			       QTStr("DocumentFiles") + documentFilter + QTStr("ImageFiles") +
			       imageFilter;
	const QStringList paths = QFileDialog::getOpenFileNames(
	    parent, QTStr("DocumentFiles"), StartFolder(LastDocumentFolder()), filter);
	for (const QString &path : paths) {
		if (!path.isEmpty())
			LastDocumentFolder() = QFileInfo(path).absolutePath();
	}
	return paths;
}
