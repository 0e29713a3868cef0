// How the catalogue windows tell the user what a change of a stored row did beyond succeeding: the
// write failed, another program had deleted the row meanwhile, or the table file was found damaged
// (and moved aside) when the change read it again.
#pragma once

#include <QString>

#include <string>

class QWidget;

namespace ferrisk {

class MessageBoxes;
struct RowChange;

/// Shows a "Warning" box with `problem`, the text of a table file found damaged when it was read
/// (LoadProblemText); nothing when it is empty or was shown before (ClaimTableProblem).
void ReportFileProblem(MessageBoxes& boxes, QWidget* parent, const std::string& problem);

/// Shows what the user must know about `change`: a damaged table file (as ReportFileProblem), an
/// "Error" box with the write error, or, when another program had deleted the row and the change
/// was dropped, a "Warning" box with `goneText` (no box when `goneText` is empty: a row deleted
/// twice is simply gone). True when the change reached the file.
bool ReportRowChange(MessageBoxes& boxes, QWidget* parent, const RowChange& change,
                     const QString& goneText = QString());

} // namespace ferrisk
