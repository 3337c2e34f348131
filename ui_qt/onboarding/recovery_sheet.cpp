/*
 * Turns the words of a phrase into an HTML page and prints it through a QTextDocument. The dialog
 * flow sets up a printer, refuses anything but a native print job with no file name, and passes
 * the printer on. print_recovery_sheet() then builds the page, lays it out for that printer and
 * clears its own copies. The caller's word list is only read, so wiping it stays the caller's
 * task.
 */
#include "ui_qt/onboarding/recovery_sheet.hpp"

#include <QAbstractTextDocumentLayout>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include "ui_qt/core/changes/secret_text.hpp"

namespace desktop {
namespace {

constexpr int WORDS_PER_ROW = 4;

const QString SHEET_STYLE = QStringLiteral(
    "body { font-family: 'Segoe UI', Arial, sans-serif; }"
    "h1 { font-size: 20pt; font-weight: 700; margin: 0 0 8pt 0; }"
    "table.seed { border-collapse: separate; border-spacing: 10pt 8pt; margin: 6pt 0 10pt 0;"
    " font-size: 18pt; font-family: Consolas, monospace; }"
    "table.seed td { padding: 4pt 8pt; border: 1pt solid #888; }"
    ".howto { font-size: 14pt; line-height: 1.35; margin-top: 8pt; }"
    "ol { margin: 4pt 0 0 16pt; }");

const QString HOWTO = QStringLiteral(
    "<div class=\"howto\"><b>How to add a device or restore from backup (using "
    "<code>vault.enc</code>):</b><ol>"
    "<li>On your current device: Settings tab → <i>Export vault.enc</i>.</li>"
    "<li>Transfer <code>vault.enc</code> to the new device securely (USB/offline "
    "preferred).</li>"
    "<li>Install Talvane on the new device and complete setup.</li>"
    "<li>Restore using the exported <code>vault.enc</code> (you’ll also need these seed "
    "words).</li></ol></div>");

// Only the three characters that can open markup in a table cell are escaped.
QString escaped_word(const QString& word) {
  // The ampersand has to go first: replaced last, it would turn the "&lt;" made from "<" into
  // "&amp;lt;", and the sheet would show the entity in place of the character.
  QString text = word;
  text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  return text;
}

}  // namespace

QString recovery_sheet_html(const QStringList& words) {
  QString rows;
  // The inner bound lets the last row be short: 12 words make three rows of four, 10 words make
  // rows of 4, 4 and 2. An empty list gives a table without rows.
  for (qsizetype i = 0; i < words.size(); i += WORDS_PER_ROW) {
    rows += QStringLiteral("<tr>");
    for (qsizetype j = i; j < std::min(words.size(), i + WORDS_PER_ROW); ++j) {
      rows += QStringLiteral("<td>") + escaped_word(words[j]) + QStringLiteral("</td>");
    }
    rows += QStringLiteral("</tr>\n");
  }
  QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><style>") + SHEET_STYLE +
                 QStringLiteral(
                     "</style></head><body>"
                     "<h1>Talvane Backup/Add device password</h1>"
                     "<table class=\"seed\">\n") +
                 rows + QStringLiteral("</table>") + HOWTO + QStringLiteral("</body></html>");
  // rows holds the whole phrase a second time. The returned page holds it too, so whoever calls
  // this has to wipe the result, as print_recovery_sheet() does.
  wipe_qstring(rows);
  return html;
}

void print_recovery_sheet(const QStringList& words, QPrinter& printer) {
  QString html = recovery_sheet_html(words);
  QTextDocument document;
  // Laid out at the printer's own resolution on its page, so that point sizes mean the same on
  // paper whatever the screen's resolution and the window's font.
  document.documentLayout()->setPaintDevice(&printer);
  // With an explicit page height, QTextDocument prints the pages as they are laid out here instead
  // of paginating again with margins of its own.
  document.setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
  document.setHtml(html);
  // setHtml() has parsed the page into the document by now, so the string can go before the
  // printing starts. The document's own text is needed until print() returns.
  wipe_qstring(html);
  document.print(&printer);
  document.clear();
}

void print_recovery_sheet_with_dialog(const QStringList& words, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("Talvane Recovery Seed"));
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("Print recovery seed"));
  // The phrase goes to paper only: a file would be a copy of it on this device.
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  if (dialog.exec() != QDialog::Accepted) return;
  // Checked again after the dialog, because the chosen printer decides the output. Any format but
  // the native one, such as Qt's own PDF output, or a file name that is set, means the job would
  // not go to a printer, so it stops before the page is built.
  if (!printer.isValid() || printer.outputFormat() != QPrinter::NativeFormat ||
      !printer.outputFileName().isEmpty()) {
    QMessageBox::warning(parent, QStringLiteral("Talvane"),
                         QStringLiteral("No valid printer was selected."));
    return;
  }
  print_recovery_sheet(words, printer);
  QMessageBox::information(parent, QStringLiteral("Printed"),
                           QStringLiteral("Sent to printer. Keep this sheet offline and safe."));
}

}  // namespace desktop
