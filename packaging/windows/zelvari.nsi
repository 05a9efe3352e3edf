; The installer of Zelvari Software for Windows x64, made by scripts/windows/package:
;   makensis -DVERSION=0.1 -DSOURCE=<the unpacked folder> -DOUTFILE=<setup.exe> -DICON=<ico> zelvari.nsi
;
; Installs for the current user or for all users, with Start-menu and desktop shortcuts. A page
; asks for the fest server's base URL, API key and probe URL; zelvari.exe itself checks them
; (--check-settings) before anything is installed, and they are written to zelvari.ini beside
; zelvari.exe. A silent installation takes them as arguments:
;   zelvari-VERSION-setup.exe /S [/AllUsers|/CurrentUser] /BASEURL=... /APIKEY=... /PROBEURL=...
; A run over an installed copy upgrades it in place and keeps its zelvari.ini when no settings
; are given. Exit code 2 when the settings are refused (nothing is installed then).
; The uninstaller removes the program and keeps the office's box files (in %LOCALAPPDATA%) unless
; their removal is ticked (/REMOVEDATA when silent).

; A 64-bit installer for a 64-bit program: it also runs where Windows (or Wine) has no 32-bit
; layer.
Target amd64-unicode
!define NAME "Zelvari Software"
!define PUBLISHER "Zelvari Software"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZelvariSoftware"
; Where the application keeps its boxes: QStandardPaths' AppLocalDataLocation.
!define DATADIR "Zelvari\Zelvari Software"

Name "${NAME}"
OutFile "${OUTFILE}"
SetCompressor /SOLID lzma
ManifestDPIAware true
Icon "${ICON}"
UninstallIcon "${ICON}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} setup"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Zelvari Software"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTKEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTKEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!include MultiUser.nsh
!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh
!include StrFunc.nsh

Var BaseUrl
Var ApiKey
Var ProbeUrl
Var KeepSettings   ; "1": an installed zelvari.ini stays as it is
Var BaseUrlField
Var ApiKeyField
Var ProbeUrlField
Var RemoveData
Var RemoveDataBox

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
Page custom SettingsPage SettingsPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\zelvari.exe"
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.DataPage un.DataPageLeave
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${NAME} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  !insertmacro MULTIUSER_INIT
  Push "/BASEURL="
  Call OptionValue
  Pop $BaseUrl
  Push "/APIKEY="
  Call OptionValue
  Pop $ApiKey
  Push "/PROBEURL="
  Call OptionValue
  Pop $ProbeUrl
  StrCpy $KeepSettings "0"
FunctionEnd

; The value of the option on the stack ("/BASEURL=") in the command line: what follows it up to
; the next " /" or the end, without quotes around it; "" when the option is not given. (GetOptions
; would end a value at its first "/", and every URL has some.)
Function OptionValue
  Exch $0
  Push $1
  Push $2
  Push $3
  ${GetParameters} $1
  ${StrStr} $2 $1 $0
  ${If} $2 == ""
    StrCpy $0 ""
  ${Else}
    StrLen $3 $0
    StrCpy $2 $2 "" $3
    ${StrStr} $3 $2 " /"
    StrLen $3 $3
    StrLen $1 $2
    IntOp $1 $1 - $3
    StrCpy $2 $2 $1
    StrCpy $3 $2 1
    ${If} $3 == '"'
      StrCpy $2 $2 "" 1
    ${EndIf}
    StrCpy $3 $2 1 -1
    ${If} $3 == '"'
      StrCpy $2 $2 -1
    ${EndIf}
    StrCpy $0 $2
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
  StrCpy $RemoveData "0"
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVEDATA" $R1
  ${IfNot} ${Errors}
    StrCpy $RemoveData "1"
  ${EndIf}
FunctionEnd

; Writes the three settings to $PLUGINSDIR\zelvari.ini and has zelvari.exe check them by the
; rules of its own start. Leaves the problem in $R9 ("" when they are usable).
Function CheckSettings
  InitPluginsDir
  FileOpen $0 "$PLUGINSDIR\zelvari.ini" w
  FileWrite $0 "[server]$\r$\nbase_url=$BaseUrl$\r$\napi_key=$ApiKey$\r$\nprobe_url=$ProbeUrl$\r$\n"
  FileClose $0
  ; The application with the DLLs it loads, unpacked once into the installer's own folder.
  ${IfNot} ${FileExists} "$PLUGINSDIR\check\zelvari.exe"
    SetOutPath "$PLUGINSDIR\check"
    File "${SOURCE}\zelvari.exe"
    File "${SOURCE}\*.dll"
    SetOutPath "$PLUGINSDIR"
  ${EndIf}
  nsExec::ExecToStack '"$PLUGINSDIR\check\zelvari.exe" --check-settings "$PLUGINSDIR\zelvari.ini"'
  Pop $0
  Pop $1
  ${If} $0 == "0"
    StrCpy $R9 ""
  ${ElseIf} $1 == ""
    StrCpy $R9 "The settings could not be checked ($0)."
  ${Else}
    StrCpy $R9 $1
  ${EndIf}
FunctionEnd

Function SettingsPage
  ; Over an installed copy with its zelvari.ini the settings stay as they are.
  ${If} ${FileExists} "$INSTDIR\zelvari.ini"
  ${AndIf} $BaseUrl == ""
  ${AndIf} $ApiKey == ""
  ${AndIf} $ProbeUrl == ""
    StrCpy $KeepSettings "1"
    Abort
  ${EndIf}
  StrCpy $KeepSettings "0"
  !insertmacro MUI_HEADER_TEXT "Fest server" "The settings are fixed for this installation."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 12u "Base URL of the fest server's API (https://…/api/):"
  ${NSD_CreateText} 0 13u 100% 12u "$BaseUrl"
  Pop $BaseUrlField
  ${NSD_CreateLabel} 0 32u 100% 12u "API key (32 hexadecimal characters):"
  ${NSD_CreatePassword} 0 45u 100% 12u "$ApiKey"
  Pop $ApiKeyField
  ${NSD_CreateLabel} 0 64u 100% 12u "Connectivity probe URL:"
  ${NSD_CreateText} 0 77u 100% 12u "$ProbeUrl"
  Pop $ProbeUrlField
  ${NSD_SetFocus} $BaseUrlField
  nsDialogs::Show
FunctionEnd

Function SettingsPageLeave
  ${NSD_GetText} $BaseUrlField $BaseUrl
  ${NSD_GetText} $ApiKeyField $ApiKey
  ${NSD_GetText} $ProbeUrlField $ProbeUrl
  Call CheckSettings
  ${If} $R9 != ""
    MessageBox MB_ICONEXCLAMATION "$R9"
    Abort
  ${EndIf}
FunctionEnd

Section "Zelvari Software" SecMain
  SectionIn RO
  ; A silent run has no page: its arguments are checked here, before anything is installed.
  ${If} ${Silent}
    ${If} ${FileExists} "$INSTDIR\zelvari.ini"
    ${AndIf} $BaseUrl == ""
    ${AndIf} $ApiKey == ""
    ${AndIf} $ProbeUrl == ""
      StrCpy $KeepSettings "1"
    ${Else}
      Call CheckSettings
      ${If} $R9 != ""
        DetailPrint "$R9"
        SetErrorLevel 2
        Quit
      ${EndIf}
    ${EndIf}
  ${EndIf}

  ; A running copy holds its DLLs; it must be closed first.
  ${If} ${FileExists} "$INSTDIR\zelvari.exe"
    ClearErrors
    FileOpen $0 "$INSTDIR\zelvari.exe" a
    ${If} ${Errors}
      MessageBox MB_ICONSTOP "Close ${NAME} and run the setup again." /SD IDOK
      SetErrorLevel 3
      Quit
    ${EndIf}
    FileClose $0
  ${EndIf}

  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  File "/oname=zelvari.ico" "${ICON}"
  ${If} $KeepSettings != "1"
    CopyFiles /SILENT "$PLUGINSDIR\zelvari.ini" "$INSTDIR\zelvari.ini"
  ${EndIf}
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${NAME}"
  CreateShortcut "$SMPROGRAMS\${NAME}\${NAME}.lnk" "$INSTDIR\zelvari.exe" "" "$INSTDIR\zelvari.ico"
  CreateShortcut "$SMPROGRAMS\${NAME}\Uninstall ${NAME}.lnk" "$INSTDIR\uninstall.exe"
  CreateShortcut "$DESKTOP\${NAME}.lnk" "$INSTDIR\zelvari.exe" "" "$INSTDIR\zelvari.ico"

  ; Windows' list of programs.
  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayName" "${NAME}"
  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTKEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\zelvari.ico"
  WriteRegStr SHCTX "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTKEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTKEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTKEY}" "EstimatedSize" "$0"
SectionEnd

Function un.DataPage
  !insertmacro MUI_HEADER_TEXT "Uninstall ${NAME}" "The office's box files stay unless you tick their removal."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "The program is removed. The office's data (its box files) stays in $\r$\n%LOCALAPPDATA%\${DATADIR}$\r$\nfor a later installation, unless you tick the box below."
  ${NSD_CreateCheckbox} 0 44u 100% 12u "&Also remove the office's box files (they cannot be recovered)"
  Pop $RemoveDataBox
  nsDialogs::Show
FunctionEnd

Function un.DataPageLeave
  ${NSD_GetState} $RemoveDataBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $RemoveData "1"
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "$DESKTOP\${NAME}.lnk"
  RMDir /r "$SMPROGRAMS\${NAME}"
  ; The files the installer laid out, and the settings it wrote; nothing else of the folder.
  Delete "$INSTDIR\zelvari.ini"
  Delete "$INSTDIR\zelvari.ico"
  Delete "$INSTDIR\*.exe"
  Delete "$INSTDIR\*.dll"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\tls"
  RMDir /r "$INSTDIR\printsupport"
  RMDir /r "$INSTDIR\imageformats"
  RMDir /r "$INSTDIR\networkinformation"
  RMDir /r "$INSTDIR\fonts"
  RMDir /r "$INSTDIR\etc"
  RMDir /r "$INSTDIR\licences"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTKEY}"
  ${If} $RemoveData == "1"
    ; The box files are the uninstalling user's own, whichever way the program was installed.
    SetShellVarContext current
    RMDir /r "$LOCALAPPDATA\${DATADIR}"
    RMDir "$LOCALAPPDATA\Zelvari"
  ${EndIf}
SectionEnd
