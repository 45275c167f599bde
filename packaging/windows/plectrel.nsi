; The Windows installer of plectrel, cross-built with makensis (Debian's nsis package):
;   makensis -DVERSION=X.Y.Z -DFILES=staged-folder -DOUTFILE=plectrel-X.Y.Z-setup.exe plectrel.nsi
; FILES holds plectrel.exe, plec_defaults.ini, plec_defaults-chart.svg, README.txt and LICENSE.
;
; The driver reads its default keymap from c:\plectrel\plec_defaults.ini, so the installer puts
; the keymap there, beside the program's own folder. A keymap the user has changed is never
; replaced or removed: the installer notes the file's time when it writes it, and a keymap with
; another time (or one that was there before) is the user's.
; Command line: /S silent, /STARTATLOGON also starts the driver at log-on (the same as ticking
; the component), /D=folder another install folder.
Unicode true
Target amd64-unicode
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\plectrel"
!define KEYMAP_DIR "C:\plectrel"
!define KEYMAP "${KEYMAP_DIR}\plec_defaults.ini"

Name "plectrel ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\plectrel"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
LicenseData "${FILES}\LICENSE"

Page license
Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The keymap's last-write time as one word ($R9), empty when there is no keymap.
!macro KeymapTime
  ClearErrors
  GetFileTime "${KEYMAP}" $R7 $R8
  ${If} ${Errors}
    StrCpy $R9 ""
  ${Else}
    StrCpy $R9 "$R7:$R8"
  ${EndIf}
!macroend

Section "plectrel (required)" SecProgram
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${FILES}\plectrel.exe"
  File "${FILES}\plec_defaults.ini"
  File "${FILES}\plec_defaults-chart.svg"
  File "${FILES}\README.txt"
  File "${FILES}\LICENSE"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The default keymap where the driver looks for it, unless the one there is the user's.
  ReadRegStr $R6 HKLM "${UNINSTALL_KEY}" "KeymapTime"
  !insertmacro KeymapTime
  ${If} $R9 == ""
  ${OrIf} $R9 == $R6
    CreateDirectory "${KEYMAP_DIR}"
    CopyFiles /SILENT "$INSTDIR\plec_defaults.ini" "${KEYMAP}"
    !insertmacro KeymapTime
    WriteRegStr HKLM "${UNINSTALL_KEY}" "KeymapTime" $R9
  ${Else}
    DetailPrint "Keeping ${KEYMAP}: it was changed after it was installed"
    DetailPrint "The default keymap is $INSTDIR\plec_defaults.ini"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "KeymapTime" ""
  ${EndIf}

  CreateDirectory "$SMPROGRAMS\plectrel"
  CreateShortcut "$SMPROGRAMS\plectrel\plectrel.lnk" "$INSTDIR\plectrel.exe"
  CreateShortcut "$SMPROGRAMS\plectrel\Chord chart.lnk" "$INSTDIR\plec_defaults-chart.svg"
  CreateShortcut "$SMPROGRAMS\plectrel\Keymap.lnk" "${KEYMAP}"
  CreateShortcut "$SMPROGRAMS\plectrel\Uninstall plectrel.lnk" "$INSTDIR\uninstall.exe"
  ; Installed again without the log-on component: it no longer starts at log-on.
  Delete "$SMSTARTUP\plectrel.lnk"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "plectrel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The plectrel authors"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "Start plectrel at log-on" SecLogon
  SetShellVarContext all
  CreateShortcut "$SMSTARTUP\plectrel.lnk" "$INSTDIR\plectrel.exe" "" "" 0 SW_SHOWMINIMIZED
SectionEnd

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/STARTATLOGON" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecLogon}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ReadRegStr $R6 HKLM "${UNINSTALL_KEY}" "KeymapTime"
  !insertmacro KeymapTime
  ${If} $R9 != ""
  ${AndIf} $R9 == $R6
    Delete "${KEYMAP}"
    RMDir "${KEYMAP_DIR}"
  ${ElseIf} $R9 != ""
    DetailPrint "Keeping ${KEYMAP}: it was changed after it was installed"
  ${EndIf}

  Delete "$SMSTARTUP\plectrel.lnk"
  Delete "$SMPROGRAMS\plectrel\plectrel.lnk"
  Delete "$SMPROGRAMS\plectrel\Chord chart.lnk"
  Delete "$SMPROGRAMS\plectrel\Keymap.lnk"
  Delete "$SMPROGRAMS\plectrel\Uninstall plectrel.lnk"
  RMDir "$SMPROGRAMS\plectrel"

  Delete "$INSTDIR\plectrel.exe"
  Delete "$INSTDIR\plec_defaults.ini"
  Delete "$INSTDIR\plec_defaults-chart.svg"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
