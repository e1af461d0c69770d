#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

// Takes capabilities out of the effective set of the calling thread only (the kernel keeps
// them per thread, and the system call here, unlike the C library's wrappers, changes no
// other thread), so that a thread of a test run as root meets a permission check as an
// ordinary user meets it: without CAP_DAC_OVERRIDE a folder of mode 555 takes no new file,
// without CAP_CHOWN a file cannot be given to another user. The thread may take them back,
// as they stay permitted; a thread that ends takes its set with it.
namespace ThreadCapabilities {

inline bool drop(std::initializer_list<int> capabilities)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int capability : capabilities)
        data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace ThreadCapabilities
