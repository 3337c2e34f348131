#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace test_support {

// The descendant of `parent` of type T named `name`: a widget found the way a user-facing test
// (or the accessibility tree) finds it. A missing one throws, which fails the test or stops the
// benchmark with the name it looked for.
template <class T>
T& child(const QObject& parent, const char* name) {
  if (T* found = parent.findChild<T*>(QString::fromLatin1(name))) return *found;
  throw std::logic_error(std::string("no ") + T::staticMetaObject.className() + " named " + name +
                         " in " + parent.metaObject()->className());
}

}  // namespace test_support
