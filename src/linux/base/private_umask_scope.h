#pragma once

#include <sys/types.h>

namespace linuxrt {

// Narrows the process's umask to 077 for a scope, so that a program started
// in it (the web engine's network process) makes every file private for as
// long as it runs. The umask is the whole process's: a file another thread
// creates meanwhile comes out more private, never less.
class PrivateUmaskScope {
public:
    PrivateUmaskScope();
    ~PrivateUmaskScope();
    PrivateUmaskScope(const PrivateUmaskScope&) = delete;
    PrivateUmaskScope& operator=(const PrivateUmaskScope&) = delete;

private:
    mode_t previous_;
};

}  // namespace linuxrt
