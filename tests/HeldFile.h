#pragma once

// A regular file that holds whoever opens it, in this process or another, until the test lets go:
// for a test that needs an import to stand at one file while it looks at what happened before.
// The test takes a write lease on the file (fcntl F_SETLEASE): an open by anyone else waits until
// the lease is given up. Once an open waits, the kernel breaks the lease by itself after
// /proc/sys/fs/lease-break-time seconds (45 by default), so a hold lasts at most that long: let go
// as soon as what the test waits for is seen. The break is signalled to no one (the descriptor's
// owner is cleared; SIGIO would end the test). The file must belong to the test's user and be open
// nowhere else when the hold is taken.
//
//     tarvelion::test::HeldFile held(file.getFullPathName().toStdString());
//     ASSERT_TRUE(held.isHeld()) << held.whyNot();
//     ... start the import, see it wait ...
//     held.release(); // the import's open goes on

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tarvelion::test
{
class HeldFile
{
public:
    explicit HeldFile(const std::string& path)
    {
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
        {
            failure = "cannot open " + path + ": " + std::strerror(errno);
            return;
        }
        if (::fcntl(descriptor, F_SETLEASE, F_WRLCK) != 0)
        {
            failure = "no write lease on " + path + ": " + std::strerror(errno);
            release();
            return;
        }
        ::fcntl(descriptor, F_SETOWN, 0);
    }
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool isHeld() const { return descriptor >= 0; }
    const std::string& whyNot() const { return failure; }

    /** Lets every waiting open go on; later calls do nothing. */
    void release()
    {
        if (descriptor < 0)
            return;
        ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
        ::close(descriptor);
        descriptor = -1;
    }

private:
    int descriptor = -1;
    std::string failure;
};
} // namespace tarvelion::test
