#pragma once
// The views of the application's state that the fitting commands take.
#include "app/fit_application.h"
#include "fit/ui/form_dialog.h"
#include "results/ui/text_window.h"

namespace zor {

// Result and single-value windows share the shell's numbering and staggering.
inline TextWindowPlace TextWindowPlaceOf(FitApplication& app) {
    return {app, app.shell.WindowCounter, app.shell.ResultWindowOffset.x,
            app.shell.ResultWindowOffset.y};
}

inline void ShowResultOf(FitApplication& app) {
    ProgramState& s = app.state;
    ShowResult(TextWindowPlaceOf(app), app.ui(), s.form, s.fit.fitResult, s.output);
}

inline FormDialogContext FormDialogContextOf(FitApplication& app) {
    return {app, app.state, app.ui(), [&app] { ShowResultOf(app); }};
}

} // namespace zor
