; The Windows installer: the program folder under Program Files, a Start-menu entry and an
; uninstaller entry. makensis -DVERSION=... -DDIST=<program folder> -DOUTFILE=... clickory.nsi
; -DFILES=<install list> -DUNFILES=<uninstall list> (scripts/build-windows.sh writes the
; lists from the program folder and runs it). Installs silently with /S.
; With -DMODERN -DUI_CONFIG_QT=<file> -DUI_CONFIG_TK=<file> (a folder with the modern front end)
; it asks which window Clickory opens, modern by default; a silent install takes
; /FRONTEND=modern or /FRONTEND=classic.
Unicode true
; A 64-bit installer, like the program: it needs no 32-bit subsystem.
Target amd64-unicode

Name "Clickory"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Clickory"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
Icon "${DIST}/clickory.ico"
UninstallIcon "${DIST}/clickory.ico"

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "nsDialogs.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Clickory"

!ifdef MODERN
Var FrontEnd
Var ModernChoice
Var ClassicChoice
Page custom FrontEndPage FrontEndPageLeave
!endif
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
!ifdef MODERN
  StrCpy $FrontEnd "qt"
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/FRONTEND=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "classic"
      StrCpy $FrontEnd "tk"
    ${ElseIf} $R1 != "modern"
      MessageBox MB_ICONSTOP "Unknown front end '$R1': use /FRONTEND=modern or /FRONTEND=classic." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
!endif
FunctionEnd

!ifdef MODERN
Function FrontEndPage
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "Which window should Clickory open with? You can change this later in ui_config.json in the program folder."
  Pop $0
  ${NSD_CreateRadioButton} 10u 32u 100% 12u "&Modern (recommended): capture, the review screen with its image editor, and every report"
  Pop $ModernChoice
  ${NSD_CreateRadioButton} 10u 50u 100% 12u "&Classic: a lighter window for capture and the session summary"
  Pop $ClassicChoice
  ${If} $FrontEnd == "tk"
    ${NSD_Check} $ClassicChoice
  ${Else}
    ${NSD_Check} $ModernChoice
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function FrontEndPageLeave
  ${NSD_GetState} $ClassicChoice $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $FrontEnd "tk"
  ${Else}
    StrCpy $FrontEnd "qt"
  ${EndIf}
FunctionEnd
!endif

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Clickory"
  SetShellVarContext all
  !include "${FILES}"
!ifdef MODERN
  ; Over the file list's copy, which the uninstaller's list removes like any other.
  SetOutPath "$INSTDIR"
  ${If} $FrontEnd == "tk"
    File "/oname=ui_config.json" "${UI_CONFIG_TK}"
  ${Else}
    File "/oname=ui_config.json" "${UI_CONFIG_QT}"
  ${EndIf}
!endif
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Clickory"
  ; A shortcut starts in the output folder of the moment, which the file list left in a
  ; folder of Tk's scripts.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\Clickory\Clickory.lnk" "$INSTDIR\clickory.exe" "" "$INSTDIR\clickory.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Clickory"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Clickory"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\clickory.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put there and nothing else: captures and reports live in the
; user's Documents folder, and anything the user added to the program folder stays.
Section "Uninstall"
  SetShellVarContext all
  !include "${UNFILES}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Clickory\Clickory.lnk"
  RMDir "$SMPROGRAMS\Clickory"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
