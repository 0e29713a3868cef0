// The boxes of ReportRowChange and ReportFileProblem.
#include "ui/catalogues/row_change_report.h"

#include "catalogues/row_change.h"
#include "catalogues/table_problems.h"
#include "ui/common/message_boxes.h"
#include "ui/common/qt_strings.h"

namespace ferrisk {

void ReportFileProblem(MessageBoxes& boxes, QWidget* parent, const std::string& problem) {
    // Claimed first: the main window, which shows the problems nobody has shown, leaves it out.
    if (!problem.empty() && ClaimTableProblem(problem))
        boxes.Tell(parent, Qs(problem), "Warning", MessageBoxes::Icon::Warning);
}

bool ReportRowChange(MessageBoxes& boxes, QWidget* parent, const RowChange& change,
                     const QString& goneText) {
    ReportFileProblem(boxes, parent, change.fileProblem);
    ReportFileProblem(boxes, parent, change.keyringProblem);
    if (!change.write.ok()) {
        boxes.Tell(parent, Qs(change.write.message()), "Error", MessageBoxes::Icon::Error);
        return false;
    }
    if (!change.found) {
        if (!goneText.isEmpty())
            boxes.Tell(parent, goneText, "Warning", MessageBoxes::Icon::Warning);
        return false;
    }
    return true;
}

} // namespace ferrisk
