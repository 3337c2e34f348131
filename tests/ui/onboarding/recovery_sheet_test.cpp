/*
 * Prints a recovery sheet to a PDF, extracts its text with the external `pdftotext` program and
 * compares it with the expected heading, word rows and steps. The heading and rows are compared
 * line by line, the steps with blanks removed because their lines may wrap. A second test checks
 * the sheet's HTML directly for escaped words.
 */
#include "ui_qt/onboarding/recovery_sheet.hpp"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include "support/temp_dir.hpp"

namespace {

// Twelve words, some of them repeated, so the rows match only if each word stands in its right
// place.
const QStringList WORDS = QStringLiteral(
                              "legal winner thank year wave sausage worth useful legal winner "
                              "thank yellow")
                              .split(' ');

// The text of a PDF file as a reader extracts it, one line of the page per line.
QStringList pdf_lines(const QString& path) {
  QProcess pdftotext;
  // `-layout` keeps the words of a table row on one line, and the final `-` sends the text to
  // standard output.
  pdftotext.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
  EXPECT_TRUE(pdftotext.waitForFinished(60000));
  EXPECT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
  QStringList lines;
  for (const QString& line : QString::fromUtf8(pdftotext.readAllStandardOutput()).split('\n')) {
    // NFKC: the reader gives typographic ligatures ("ﬄ") as single characters.
    const QString simplified = line.normalized(QString::NormalizationForm_KC).simplified();
    // Blank lines are dropped and column gaps are already single spaces, so the tests can address
    // lines by number.
    if (!simplified.isEmpty()) lines << simplified;
  }
  return lines;
}

TEST(RecoverySheet, PrintsTheHeadingThreeRowsOfFourWordsAndTheFourSteps) {
  const test_support::TempDir folder;
  const QString pdf = QString::fromStdString((folder.path() / "sheet.pdf").string());
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);

  desktop::print_recovery_sheet(WORDS, printer);

  const QStringList lines = pdf_lines(pdf);
  // At least nine lines: the heading, three rows of words, the steps' heading and four steps.
  // Stopping here keeps the indexing below in range.
  ASSERT_GE(lines.size(), 9) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0].toStdString(), "Talvane Backup/Add device password")
      << lines.join('\n').toStdString();
  EXPECT_EQ(lines[1].toStdString(), "legal winner thank year");
  EXPECT_EQ(lines[2].toStdString(), "wave sausage worth useful");
  EXPECT_EQ(lines[3].toStdString(), "legal winner thank yellow");
  // Where the page breaks a step's line is the layout's business: compare without blanks.
  const auto without_blanks = [](QString text) { return text.remove(' '); };
  const QString rest = without_blanks(lines.mid(4).join(' '));
  const QStringList steps = {
      "How to add a device or restore from backup (using vault.enc):",
      "1. On your current device: Settings tab → Export vault.enc.",
      "2. Transfer vault.enc to the new device securely (USB/offline preferred).",
      "3. Install Talvane on the new device and complete setup.",
      "4. Restore using the exported vault.enc (you’ll also need these seed words).",
  };
  qsizetype from = 0;
  for (const QString& step : steps) {
    // Each search starts where the previous step was found, so the steps must appear in order. A
    // missing step gives -1, and the maximum below then keeps the old position for the next
    // search.
    const qsizetype at = rest.indexOf(without_blanks(step), from);
    EXPECT_GE(at, from) << step.toStdString() << "\nin: " << rest.toStdString();
    from = std::max(from, at);
  }
}

TEST(RecoverySheet, WordsCannotOpenMarkup) {
  // Four words fill one row. "a<b>" must arrive as "a&lt;b&gt;", or the text would be read as a
  // tag and the printed word would be wrong.
  const QString html = desktop::recovery_sheet_html({"a<b>", "c&d", "plain", "x"});
  EXPECT_TRUE(html.contains("<td>a&lt;b&gt;</td><td>c&amp;d</td><td>plain</td><td>x</td>"));
  EXPECT_FALSE(html.contains("a<b>"));
}

}  // namespace
