#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <optional>

#include "corvane/platform/platform.hpp"

namespace desktop {

// The directory that holds the application's own files: the root of the Qt resources compiled
// into the program, so that it needs nothing beside itself.
QString resource_dir();

// The first of `relative_paths` that exists under the resource directory.
std::optional<QString> find_asset(const QStringList& relative_paths);

// The icon files tried for the application icon, in order.
QStringList app_icon_candidates(corvane::Platform platform = corvane::current_platform());

// The first candidate that loads as a non-empty icon; an empty icon when none does.
QIcon _app_icon();

// The main window's icon: "assets/app2.ico" when it loads, else the application icon. The
// application icon set at start is reused rather than read again where it already is that file.
QIcon window_icon(corvane::Platform platform = corvane::current_platform());

}  // namespace desktop
