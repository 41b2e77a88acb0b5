/*
 * Commits a finished download's file under its destination's name; a false result becomes the
 * job's error.
 */
#include "linux/http/store_job.h"

#include <cerrno>

#include "linux/http/download_errors.h"

namespace linuxrt {

void store(StoreJob& job) {
    if (!job.file.commit(job.destinationPath, job.mode, job.replaceExisting)) {
        job.error = systemError("cannot store " + job.destinationPath, errno);
    }
}

}  // namespace linuxrt
