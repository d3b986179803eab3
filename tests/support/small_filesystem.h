#pragma once
// A small filesystem of a test's own, to see what a program does when the disk
// is full or out of inodes.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace testing_support {

// Runs body in a child process that sees a tmpfs mounted at mountPoint (an
// existing, empty folder) with the given mount options ("size=16k,nr_inodes=8"),
// and returns what body returned. The mount lives in a mount namespace of the
// child's own, so it goes when the child ends, whatever happens. Works as root,
// and elsewhere where unprivileged user namespaces are allowed; nullopt where
// no such mount can be made, with the step that failed and why in whyNot (the
// test should then skip). A body that does
// not end normally adds a line saying so to what was reported.
std::optional<std::string> inSmallFilesystem(const std::filesystem::path& mountPoint,
                                             const std::string& options,
                                             const std::function<std::string()>& body,
                                             std::string& whyNot);

}  // namespace testing_support
