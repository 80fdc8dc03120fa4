/*
 * Gathers a pointer to every control of the panel in one struct and forward-declares their types,
 * so including it pulls in no widget headers. Each pointer starts null, so a default-built struct
 * holds no controls until BuildPanelControls returns a filled one.
 */
#pragma once

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWidget;

namespace vlx {

class BitmapButton;
class PanelEdit;
class QtResources;
class UpDownArrows;

// The controls of the control panel (dialog 102). Each carries its resource
// id as object name.
struct PanelControls {
    QPushButton* preview = nullptr;  // 1014
    QPushButton* zoom = nullptr;     // 1015
    QPushButton* refresh = nullptr;  // 1185
    QPushButton* final = nullptr;    // 1016

    // Index 0 makes the exposure bars follow the thumb live, and the index also picks the bytes
    // per pixel of the memory size.
    QComboBox* imageType = nullptr;     // 1000
    QRadioButton* drawing = nullptr;    // 1122
    QRadioButton* photo = nullptr;      // 1123
    QPushButton* applyStyle = nullptr;  // 1028
    QScrollBar* brightness = nullptr;   // 1020
    QScrollBar* contrast = nullptr;     // 1021
    QLabel* brightnessValue = nullptr;  // 1023
    QLabel* contrastValue = nullptr;    // 1024
    BitmapButton* autoAdjust = nullptr; // 1013

    // These are read back as unsigned numbers whenever needed. With sameRes checked, resY and
    // destResY copy the X edits' text.
    PanelEdit* resX = nullptr;          // 1005
    PanelEdit* resY = nullptr;          // 1006
    UpDownArrows* resXArrows = nullptr; // 1074
    UpDownArrows* resYArrows = nullptr; // 1075
    QCheckBox* sameRes = nullptr;       // 1076
    // The selection's size in the current units. Under the proportion lock these and their arrows
    // are disabled.
    PanelEdit* width = nullptr;         // 1007
    PanelEdit* height = nullptr;        // 1008
    UpDownArrows* widthArrows = nullptr;   // 1009
    UpDownArrows* heightArrows = nullptr;  // 1010
    BitmapButton* lock = nullptr;       // 1018
    QLabel* unitsLabel = nullptr;       // 1025
    QPushButton* unitsButton = nullptr; // 1131

    PanelEdit* destResX = nullptr;      // 1011
    PanelEdit* destResY = nullptr;      // 1012
    PanelEdit* destWidth = nullptr;     // 1017
    PanelEdit* destHeight = nullptr;    // 1019
    QLabel* memory = nullptr;           // 1026
    QComboBox* destination = nullptr;   // 1022
    QComboBox* program = nullptr;       // 1163
    QLabel* source = nullptr;           // 1027
};

// Builds the panel's controls into `layout`, in three group boxes ("Image",
// "Scanner", "Destination") under the row of scan buttons.
PanelControls BuildPanelControls(QWidget* panel, QBoxLayout* layout, const QtResources& resources);

}  // namespace vlx
