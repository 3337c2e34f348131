/*
 * Checks how the last labels of public suffix rules are collected, and how a written list of
 * labels is read back.
 */
#include "corvane/sites/psl_top_labels.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Labels = std::vector<std::string>;

TEST(TopLabels, TakesTheLastLabelOfEveryRuleOnceInByteOrder) {
  const std::string rules =
      "// ===BEGIN ICANN DOMAINS===\n"
      "\n"
      "com\n"
      "co.UK\n"
      "*.ck\n"
      "!www.ck\n"
      "  example.org  trailing words\n"
      "\u00A0blog.Com\u3000\n"
      "\u4E2D\u56FD\n"
      "// a comment.net\n"
      "\u0392\u0391\u0392\n"
      "no-line-break-at-the-end";
  EXPECT_EQ(top_labels_of(rules), (Labels{"ck", "com", "no-line-break-at-the-end", "org", "uk",
                                          "\u03B2\u03B1\u03B2", "\u4E2D\u56FD"}));
}

TEST(TopLabels, ListedLabelsReadBackAsWritten) {
  EXPECT_EQ(labels_listed("ck\ncom\n\u4E2D\u56FD\n"), (Labels{"ck", "com", "\u4E2D\u56FD"}));
  EXPECT_EQ(labels_listed(""), Labels{});
}

}  // namespace
}  // namespace corvane
