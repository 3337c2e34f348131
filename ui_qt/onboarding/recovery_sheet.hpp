#pragma once

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace desktop {

// The printed recovery sheet: the phrase's words four to a row under a heading, then how to add
// a device or restore from an exported vault file.
QString recovery_sheet_html(const QStringList& words);

// Prints the sheet on `printer` as it is set up; the page's text is wiped afterwards.
void print_recovery_sheet(const QStringList& words, QPrinter& printer);

// The "Print" flow: the system print dialog, the printer check, the sheet and the confirmation.
// Message boxes belong to `parent`.
void print_recovery_sheet_with_dialog(const QStringList& words, QWidget* parent);

}  // namespace desktop
