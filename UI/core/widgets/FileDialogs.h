#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Modal file pickers. Each remembers its own folder for the life of the process: the home
// folder at first, then the folder of the last file chosen (home again once that is gone).
// One image file, or empty when the user cancels.
QString OpenImageFileDialog(QWidget *parent);
// Several media files, or none when the user cancels.
QStringList OpenMediaFilesDialog(QWidget *parent);
