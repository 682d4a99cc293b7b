// The fixed structure of the PDIF document: template rows, time stamp, head and tail.
#pragma once

#include <string>
#include <string_view>

#include "pdif/output_line.h"
#include "platform/clock.h"
#include "shared/tool_table.h"

namespace drillpdif {

// Fills monthNames and the four template row tables; once, at start-up.
void fillTemplateRows();
// The {DBtime ...} line for a local date and time, the time taken to the nearest second; reads
// monthNames, so fillTemplateRows comes first. Raises SubscriptOutOfRange for a month not 1 to 12.
std::string timeStampLine(const platform::LocalTime& time);
// Reads the clock once and stores the time stamp line as row 8 of headRows.
void buildTimeStamp();
// Shows ">>Generating .PDF file<<" and writes from the COMPONENT line to the "{ANNOTATE" line:
// the layer lists name every defined tool of tools (rows 1 to 500) in ascending order.
void writeDocumentHead(PdifOutput& out, std::string_view outputFileName, MarkMode markMode,
                       const ToolTable& tools);
// Writes the closing lines and closes the output.
void writeDocumentTail(PdifOutput& out);

}  // namespace drillpdif
