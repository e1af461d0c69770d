// The tool set of this build, chosen by the CMake option PELKO_BUILD_TYPE.
#include "globalflags.h"

#if defined(PELKO_BUILD_TYPE_INTERNAL)
int pelkoConfiguredBuildType() { return GlobalFlags::INTERNAL; }
#elif defined(PELKO_BUILD_TYPE_TEST)
int pelkoConfiguredBuildType() { return GlobalFlags::TEST; }
#else
int pelkoConfiguredBuildType() { return GlobalFlags::CUSTOMER; }
#endif
