#pragma once

#include <QFrame>
#include <QLabel>
#include <QList>

#include "ui/named_child.hpp"

namespace test_support {

// The labels of the words a recovery phrase handout shows, in the phrase's order.
inline QList<QLabel*> handout_word_labels(const QWidget& handout) {
  return child<QFrame>(handout, "SeedBox").findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
}

}  // namespace test_support
