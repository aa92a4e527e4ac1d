; The scoreboard's Windows installer (makensis, from tools/package-windows):
; the program's folder under Program Files, a Start-menu entry and an
; uninstaller listed under Windows' installed apps.
;   makensis -DVERSION=1.0 -DSTAGE=folder -DOUTFILE=setup.exe scoreboard.nsi
; A 64-bit installer, as the program is: it runs where the program runs.
Target amd64-unicode
SetCompressor /SOLID lzma

Name "Scoreboard ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Scoreboard"
RequestExecutionLevel admin
Icon "${STAGE}\..\scoreboard.ico"
UninstallIcon "${STAGE}\..\scoreboard.ico"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Scoreboard"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Scoreboard"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Scoreboard.lnk" "$INSTDIR\scoreboard.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Scoreboard"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Scoreboard developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\scoreboard.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put down: a folder chosen with other files in it
; keeps them.
Section "Uninstall"
  Delete "$SMPROGRAMS\Scoreboard.lnk"
  Delete "$INSTDIR\scoreboard.exe"
  Delete "$INSTDIR\README-Windows.txt"
  Delete "$INSTDIR\LICENSE.txt"
  RMDir /r "$INSTDIR\licences"
  RMDir /r "$INSTDIR\guide"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
