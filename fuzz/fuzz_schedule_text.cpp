// Fuzz target: a stored schedule text of any kind is parsed, composed, described and given a
// next run without crashing or looping.
#include "scheduling/schedule_setting.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size < 1)
        return 0;
    ferrisk::TScheduleSetting setting([] { return ferrisk::EncodeDate(2026, 2, 27) + 0.5; });
    setting.Kind = static_cast<ferrisk::ScheduleKind>(data[0] % 10);
    setting.PeriodicityText.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    setting.BaseTime = ferrisk::EncodeDate(2026, 2, 27);
    setting.ParsePeriodicity();
    setting.ComputeNextRun();
    (void)ferrisk::DescribeSchedule(setting.Kind, setting);
    (void)ferrisk::ScheduleSettingProblem(setting);
    setting.ComposePeriodicity();
    return 0;
}
