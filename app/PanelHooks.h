#pragma once
#include <functional>

namespace vlx {

// The panel's commands carried out by the scan workflow, the image window,
// printing and the other dialogs. Each is set by the part that carries it
// out; while one is empty its command does nothing.
struct PanelHooks {
    using Command = std::function<void()>;

    // Scans and views.
    Command preview;          // 1014
    Command zoom;             // 1015
    Command refresh;          // 1185
    Command final;            // 1016
    Command previousView;     // 32785
    Command nextView;         // 32786
    Command recoverFinal;     // 32855
    // Rebuilds the preview image from the current view and the options.
    Command displayPipeline;
    // The rotation option has changed to the given value: the selection
    // moves with the picture and the preview is rebuilt.
    std::function<void(int rotation)> rotationChange;

    // Source report, printing and the image stack.
    Command sourceInformation;  // 32772
    Command printerSetup;       // 57606
    Command printParameters;    // 32810
    Command printStack;         // 32784
    Command manageStack;        // 32793

    // Preferences and the other dialogs.
    Command applyStyle;         // 1028
    Command exposureAverages;   // 32851
    Command externalPrograms;   // 32852
    Command checkForUpdates;    // 32881
    Command about;              // 57664
};

}  // namespace vlx
