#pragma once

#include <filesystem>
#include <optional>

namespace corvane {

// The file of the running program as the system reports it; empty when it cannot tell.
std::filesystem::path running_executable();

// The data folder of an installation: "share/talvane" under the prefix whose "bin" holds
// `executable`, when that folder exists. A program run from anywhere else has none, and then
// looks for no data file outside itself.
std::optional<std::filesystem::path> installed_data_dir_for(
    const std::filesystem::path& executable);

// installed_data_dir_for(running_executable()).
std::optional<std::filesystem::path> installed_data_dir();

}  // namespace corvane
