#include "linux/base/private_umask_scope.h"

#include <sys/stat.h>

namespace linuxrt {

PrivateUmaskScope::PrivateUmaskScope() : previous_(::umask(077)) {
    // Never wider than the member's own, should theirs take owner bits too.
    ::umask(previous_ | 077);
}

PrivateUmaskScope::~PrivateUmaskScope() { ::umask(previous_); }

}  // namespace linuxrt
