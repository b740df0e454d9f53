/*
 * Gives each program command the number under which it is known to whatever raises it and to the
 * CommandTable that maps it to a handler. The numbers must differ, since registering a second
 * handler under the same code replaces the first. They are neither contiguous nor sorted, so a
 * range test cannot tell which codes exist. A new command for the dispatcher needs both a constant
 * and an entry in kProgramCommands.
 */
#pragma once
// The program's command codes (menu entries, hot keys, status-line keys).
#include "platform/tui/core/commands.h"

namespace zor {

using tui::Command;

inline constexpr Command cmViewFile = 100;
inline constexpr Command cmChangeDirectory = 103;
inline constexpr Command cmFunctionForm = 104;
inline constexpr Command cmShowGraph = 106;
inline constexpr Command cmGraphFormat = 107;
inline constexpr Command cmColorDialog = 110;
inline constexpr Command cmMouseDialog = 111;
inline constexpr Command cmShellToDos = 114;
inline constexpr Command cmShowResult = 115;
inline constexpr Command cmAboutBox = 116;
// Not listed in kProgramCommands, so code that walks that list does not meet it.
inline constexpr Command cmShowHelp = 117;
// CommandTable::patternFor picks the file pattern by code: this one and cmLoadForm get "*.zor",
// cmSaveResult "*.erg", cmSaveStatistics "*.sta" and cmReadData "*.*".
inline constexpr Command cmSaveForm = 118;
inline constexpr Command cmLoadForm = 119;
inline constexpr Command cmSaveResult = 120;
inline constexpr Command cmOutputTarget = 121;
inline constexpr Command cmDataFormat = 122;
inline constexpr Command cmEditFile = 123;
inline constexpr Command cmSingleValues = 124;
inline constexpr Command cmDocumentation = 125;
inline constexpr Command cmClearDesktop = 132;
inline constexpr Command cmPlotMode = 133;
inline constexpr Command cmReadData = 800;
inline constexpr Command cmPlotStyle = 140;
inline constexpr Command cmExportGraph = 141;
// The statistics of a fit, its residuals and its weights.
inline constexpr Command cmShowStatistics = 150;
inline constexpr Command cmSaveStatistics = 151;
inline constexpr Command cmShowResiduals = 152;
inline constexpr Command cmWeighting = 153;

// Every code the dispatcher knows, in the order of the command table.
inline constexpr Command kProgramCommands[] = {
    cmViewFile,      cmChangeDirectory, cmFunctionForm,  cmShowGraph,      cmGraphFormat,
    cmColorDialog,   cmMouseDialog,     cmShellToDos,    cmShowResult,     cmAboutBox,
    cmSaveForm,      cmLoadForm,        cmSaveResult,    cmOutputTarget,   cmDataFormat,
    cmEditFile,      cmSingleValues,    cmDocumentation, cmClearDesktop,   cmPlotMode,
    cmReadData,      cmPlotStyle,       cmExportGraph,   cmShowStatistics, cmSaveStatistics,
    cmShowResiduals, cmWeighting};

} // namespace zor
