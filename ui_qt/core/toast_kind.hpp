#pragma once

namespace desktop {

// What a toast tells the user: news, a success, a warning or a failure. Each has its own border
// colour and icon.
enum class ToastKind { info, success, warn, error };

}  // namespace desktop
