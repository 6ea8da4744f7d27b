#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Modal file pickers. Each remembers its own folder for the life of the process: the user's
// own home folder (UserHomeFolder) at first, then the folder of the last file chosen (home
// again once that is gone).
// One image file, or empty when the user cancels.
QString OpenImageFileDialog(QWidget *parent);
// Several media files, or none when the user cancels.
QStringList OpenMediaFilesDialog(QWidget *parent);
// Several documents (slides, texts, spreadsheets, PDF, pictures), or none when the user
// cancels.
QStringList OpenDocumentFilesDialog(QWidget *parent, const QString &documentFilter,
				    const QString &imageFilter);
