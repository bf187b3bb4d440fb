/* The C++ library's headers come from a Linux cross compiler and ask for
   glibc's <features.h>; on the board it is newlib's, and no glibc version
   test holds. */
#pragma once

#include <sys/features.h>

#define __GLIBC_PREREQ(maj, min) 0
