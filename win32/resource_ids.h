#pragma once
// Identifiers shared by the resource script, the windows and the test driver.

// Menus, accelerators.
#define IDR_MAIN_MENU 100
#define IDR_ACCELERATORS 101

// Dialogs.
#define IDD_WIZARD_TYPE 200
#define IDD_WIZARD_SOURCE 201
#define IDD_PROGRESS 202
#define IDD_SAVE 203
#define IDD_ABOUT 204
#define IDD_NEW_NAME 205
#define IDD_WIZARD_SIGNATURES 206

// Commands of the frame.
#define ID_RUN_WIZARD 1001
#define ID_EXIT 1002
#define ID_SAVE_SELECTED 1003
#define ID_SAVE_ALL 1004
#define ID_ABOUT 1005

// The recovery type page: one radio button per type.
#define IDC_TYPE_DELETED 2001
#define IDC_TYPE_FORMAT 2002
#define IDC_TYPE_ADVANCED 2003
#define IDC_TYPE_IMAGE 2004
#define IDC_TYPE_DESCRIPTION 2005

// The source page.
#define IDC_SOURCE_LIST 2101
#define IDC_SOURCE_IMAGE_BUTTON 2102

// The file-type page.
#define IDC_SIG_CATEGORY 2151
#define IDC_SIG_LIST 2152
#define IDC_SIG_SEARCHED 2153
#define IDC_SIG_SELECT_ALL 2154
#define IDC_SIG_DESELECT_ALL 2155
#define IDC_SIG_SIZE 2156
#define IDC_SIG_UNIT 2157

// The progress dialog.
#define IDC_PROGRESS_MESSAGE 2201
#define IDC_PROGRESS_PHASE 2202
#define IDC_PROGRESS_BAR 2203
#define IDC_PROGRESS_PERCENTAGE 2204
#define IDC_PROGRESS_RATE 2205
#define IDC_PROGRESS_ELAPSED 2206
#define IDC_PROGRESS_TIME_LEFT 2207
#define IDC_PROGRESS_STOP 2208

// The save dialog.
#define IDC_SAVE_FOLDER 2301
#define IDC_SAVE_BROWSE 2302
#define IDC_SAVE_NEEDED 2303

// The rename question.
#define IDC_NEW_NAME_PROMPT 2501
#define IDC_NEW_NAME_EDIT 2502

// The frame's child windows.
#define IDC_FRAME_TOOLBAR 2401
#define IDC_FRAME_STATUS 2402
#define IDC_FRAME_TREE 2403
#define IDC_FRAME_LIST 2404

// What the frame is found by: its window class.
#define RETROVA_FRAME_CLASS L"QuorvelRetrovaFrame"
