; The Windows installer: the program folder under Program Files, a Start-menu entry and an
; uninstaller entry. makensis -DVERSION=... -DDIST=<program folder> -DOUTFILE=... clickory.nsi
; -DFILES=<install list> -DUNFILES=<uninstall list> (scripts/build-windows.sh writes the
; lists from the program folder and runs it). Installs silently with /S.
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

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Clickory"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Clickory"
  SetShellVarContext all
  !include "${FILES}"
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
