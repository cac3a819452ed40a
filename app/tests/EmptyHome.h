#pragma once

// An empty home for a run of the program: HOME and the XDG folders in a new temporary folder.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace tarvelion::test
{
/** Makes a new folder from pattern (mkdtemp's "/tmp/name-XXXXXX") and points HOME, XDG_DATA_HOME
    (its "data"), XDG_CONFIG_HOME (its "config") and XDG_RUNTIME_DIR at it. The runtime folder is
    the run's own: the program's running copy is found there, so the programs of other tests and
    other checkouts on this machine stay apart. The home's path, or empty when a folder could not
    be made. */
inline std::string makeEmptyHome(std::string pattern)
{
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    const std::string& home = pattern;
    const std::string runtime = home + "/runtime";
    if (::mkdir(runtime.c_str(), 0700) != 0)
        return {};
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return home;
}
} // namespace tarvelion::test
