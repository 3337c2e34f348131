#pragma once

#include <QMetaType>

#include "corvane/json_text.hpp"

// Engine events travel between threads inside Qt signals.
Q_DECLARE_METATYPE(corvane::Json)
