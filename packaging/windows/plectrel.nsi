; The Windows installer of plectrel, cross-built with makensis (Debian's nsis package):
;   makensis -DVERSION=X.Y.Z -DFILES=staged-folder -DOUTFILE=plectrel-X.Y.Z-setup.exe plectrel.nsi
; FILES holds plectrel.exe, plectrelw.exe, plec_defaults.ini, plec_defaults-chart.svg, README.txt
; and LICENSE.
;
; The driver reads its default keymap from c:\plectrel\plec_defaults.ini, so the installer puts
; the keymap there, beside the program's own folder. A keymap the user has changed is never
; replaced or removed: the installer notes the file's time when it writes it, and a keymap with
; another time (or one that was there before) is the user's.
; Start at log-on is per user: a value of the user's Run key that starts the notification-area
; program with --wait (it looks for the keyboard quietly until it is plugged in). The value is
; also what the next install remembers, silent ones included.
; A running driver is asked to quit (plectrel --quit, which returns once it has ended) before
; files are copied or removed; a file that still cannot be replaced ends the installer with an
; error and a non-zero exit status, never a silent success.
; Command line: /S silent, /STARTATLOGON also starts the driver at log-on (the same as ticking
; the component), /NOSTARTATLOGON no longer, /D=folder another install folder.
Unicode true
Target amd64-unicode
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\plectrel"
!define KEYMAP_DIR "C:\plectrel"
!define KEYMAP "${KEYMAP_DIR}\plec_defaults.ini"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "plectrel"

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

; Asks the driver running in this session to quit, and waits until it has (plectrel --quit ends
; once it has, within 5 s; with none running it ends at once).
!macro QuitRunningDriver
  ${If} ${FileExists} "$INSTDIR\plectrel.exe"
    DetailPrint "Asking a running plectrel to quit"
    ExecWait '"$INSTDIR\plectrel.exe" --quit' $R5
  ${EndIf}
!macroend

; Stops the installer with `message` and exit status 2. The message shows in a box; a silent
; run has none, so it writes the message to its standard error where it has one (a script that
; runs setup.exe /S with its output redirected reads it there).
!macro Fail message
  DetailPrint "${message}"
  ${If} ${Silent}
    System::Call 'kernel32::GetStdHandle(i -12) p .R2'
    ${If} $R2 P<> 0
    ${AndIf} $R2 P<> -1
      FileWrite $R2 "${message}$\r$\n"
    ${EndIf}
  ${EndIf}
  MessageBox MB_ICONSTOP "${message}" /SD IDOK
  SetErrorLevel 2
  Quit
!macroend

; Stops the installer before anything is changed when a program file cannot be opened for
; writing: a process that does not quit holds it. Tried again for up to 10 s, as a driver that
; was asked to quit still holds its program file for a moment after its mutex. Copying the
; files one by one would otherwise leave a new plectrel.exe beside an old plectrelw.exe.
!macro CheckReplaceable name
  ${If} ${FileExists} "$INSTDIR\${name}"
    StrCpy $R3 "in use"
    ${For} $R4 1 20
      ClearErrors
      FileOpen $R2 "$INSTDIR\${name}" a
      ${IfNot} ${Errors}
        FileClose $R2
        StrCpy $R3 ""
        ${ExitFor}
      ${EndIf}
      Sleep 500
    ${Next}
    ${If} $R3 != ""
      !insertmacro Fail "Cannot replace $INSTDIR\${name}: another program has it open (is plectrel still running?). Nothing was changed; quit it and install again."
    ${EndIf}
  ${EndIf}
!macroend

; Copies one file; one that cannot be replaced stops the installer. A driver that was asked to
; quit lets go of its mutex just before its process ends, and the program file stays in use until
; then: on a loaded machine that takes a moment, so the copy is tried again for up to 10 s.
!macro InstallFile name
  StrCpy $R3 "failed"
  ${For} $R4 1 20
    ClearErrors
    File "${FILES}\${name}"
    ${IfNot} ${Errors}
      StrCpy $R3 ""
      ${ExitFor}
    ${EndIf}
    Sleep 500
  ${Next}
  ${If} $R3 != ""
    !insertmacro Fail "Cannot replace $INSTDIR\${name}: is plectrel still running? Quit it and install again."
  ${EndIf}
!macroend

; Removes one program file, tried again for up to 10 s for the same reason as InstallFile.
!macro RemoveProgram name
  ${For} $R4 1 20
    Delete "$INSTDIR\${name}"
    ${IfNot} ${FileExists} "$INSTDIR\${name}"
      ${ExitFor}
    ${EndIf}
    Sleep 500
  ${Next}
!macroend

Section "plectrel (required)" SecProgram
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  !insertmacro QuitRunningDriver
  !insertmacro CheckReplaceable plectrel.exe
  !insertmacro CheckReplaceable plectrelw.exe
  SetOverwrite try
  !insertmacro InstallFile plectrel.exe
  !insertmacro InstallFile plectrelw.exe
  !insertmacro InstallFile plec_defaults.ini
  !insertmacro InstallFile plec_defaults-chart.svg
  !insertmacro InstallFile README.txt
  !insertmacro InstallFile LICENSE
  SetOverwrite on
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
  CreateShortcut "$SMPROGRAMS\plectrel\plectrel (notification area).lnk" "$INSTDIR\plectrelw.exe"
  CreateShortcut "$SMPROGRAMS\plectrel\Chord chart.lnk" "$INSTDIR\plec_defaults-chart.svg"
  CreateShortcut "$SMPROGRAMS\plectrel\Keymap.lnk" "${KEYMAP}"
  CreateShortcut "$SMPROGRAMS\plectrel\Uninstall plectrel.lnk" "$INSTDIR\uninstall.exe"
  ; The all-users log-on shortcut of earlier versions; log-on start is the user's Run value now.
  Delete "$SMSTARTUP\plectrel.lnk"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "plectrel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The plectrel authors"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\plectrel.exe",0'
  ${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
  IntFmt $R0 "0x%08X" $R0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $R0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "Start plectrel at log-on" SecLogon
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\plectrelw.exe" --wait'
SectionEnd

; Not ticked: it no longer starts at log-on.
Section "-LogonOff"
  ${IfNot} ${SectionIsSelected} ${SecLogon}
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}
SectionEnd

Function .onInit
  ; Remembered: an install over one that starts at log-on keeps doing so.
  ClearErrors
  ReadRegStr $R2 HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${IfNot} ${Errors}
  ${AndIf} $R2 != ""
    !insertmacro SelectSection ${SecLogon}
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/STARTATLOGON" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecLogon}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/NOSTARTATLOGON" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecLogon}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  !insertmacro QuitRunningDriver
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
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  Delete "$SMPROGRAMS\plectrel\plectrel.lnk"
  Delete "$SMPROGRAMS\plectrel\plectrel (notification area).lnk"
  Delete "$SMPROGRAMS\plectrel\Chord chart.lnk"
  Delete "$SMPROGRAMS\plectrel\Keymap.lnk"
  Delete "$SMPROGRAMS\plectrel\Uninstall plectrel.lnk"
  RMDir "$SMPROGRAMS\plectrel"

  !insertmacro RemoveProgram plectrel.exe
  !insertmacro RemoveProgram plectrelw.exe
  ${If} ${FileExists} "$INSTDIR\plectrel.exe"
  ${OrIf} ${FileExists} "$INSTDIR\plectrelw.exe"
    !insertmacro Fail "Cannot remove the programs in $INSTDIR: is plectrel still running? Quit it and uninstall again."
  ${EndIf}
  Delete "$INSTDIR\plec_defaults.ini"
  Delete "$INSTDIR\plec_defaults-chart.svg"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
