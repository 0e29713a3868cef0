// The lock around changes of "tasks.tbl".
#include "scheduling/task_file_lock.h"

#include "catalogues/data_folder.h"

namespace ferrisk {

TaskFileLock::TaskFileLock() : TableFileLock(TableFilePath("tasks.tbl")) {}

} // namespace ferrisk
