#pragma once

#include <QString>
#include <QStringList>

// Picks path in the file dialog that the next action opens. The dialog leaves its name
// field alone once that field has the focus, which the X server gives it at some moment
// after it shows: the name goes straight into the field, and the pick is tried again until
// the dialog has closed (or rejected after 20 seconds, a test failure, so a test never
// hangs). With filters, the dialog's name filters are kept there.
void PickInNextFileDialog(const QString &path, QStringList *filters = nullptr);
