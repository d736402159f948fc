; Quillon's Windows setup program: one installer for both kinds of Windows.
; On 64-bit Windows it installs Quillon64.exe with IPHLPAPI2.DLL and the
; 64-bit OrbiskCfgDll.dll, on 32-bit Windows Quillon32.exe with the 32-bit
; library; quillon-cli.exe of the same bitness in both cases.
;
; Built by packaging/windows/make-artefacts, which writes payload.nsh (the
; version, the names and the file lists) and calls
;   makensis -DPAYLOAD=payload.nsh -DOUTFILE=setup.exe [-DAMD64_STUB] quillon.nsi
; The installer stub is the 32-bit one, so that the same program runs on
; both kinds of Windows; AMD64_STUB builds the same script on the 64-bit stub
; (for machines whose Wine runs no 32-bit programs, where it is tested).
;
; Silent use: setup.exe /S [/D=C:\Some\Folder]   uninstall.exe /S

Unicode true
!ifdef AMD64_STUB
  Target amd64-unicode
!endif
SetCompressor /SOLID lzma
ManifestDPIAware true

!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "${PAYLOAD}"

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillon"
!define NETSH '"$SYSDIR\netsh.exe" advfirewall firewall'
; Inbound UDP for the two programs that search: modules on another subnet
; answer by broadcast, which the Windows firewall drops unless a rule lets
; it in.
!define RULE_WINDOW "Quillon (UDP in)"
!define RULE_CLI "quillon-cli (UDP in)"

Name "Quillon ${QUILLON_VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show
BrandingText "Quillon ${QUILLON_VERSION}"
VIProductVersion "${QUILLON_VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Quillon"
VIAddVersionKey /LANG=0 "FileDescription" "Quillon setup"
VIAddVersionKey /LANG=0 "FileVersion" "${QUILLON_VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${QUILLON_VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${QUILLON_PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${QUILLON_PUBLISHER}"

; The system's language picks one (Chinese on Chinese Windows).
LoadLanguageFile "${NSISDIR}\Contrib\Language files\English.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\SimpChinese.nlf"
LangString needAdmin ${LANG_ENGLISH} "Quillon is installed for all users of this computer: run the setup as administrator."
LangString needAdmin ${LANG_SIMPCHINESE} "Quillon 为本机所有用户安装：请以管理员身份运行安装程序。"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var program ; Quillon64.exe or Quillon32.exe

!macro Firewall ACTION
  ; netsh fails where the firewall service is off; the programs work
  ; without the rules on one subnet, so a failure does not stop the setup.
  nsExec::ExecToLog '${NETSH} delete rule name="${RULE_WINDOW}"'
  Pop $0
  nsExec::ExecToLog '${NETSH} delete rule name="${RULE_CLI}"'
  Pop $0
  !if "${ACTION}" == "add"
    nsExec::ExecToLog '${NETSH} add rule name="${RULE_WINDOW}" dir=in action=allow program="$INSTDIR\$program" protocol=UDP profile=any enable=yes'
    Pop $0
    nsExec::ExecToLog '${NETSH} add rule name="${RULE_CLI}" dir=in action=allow program="$INSTDIR\quillon-cli.exe" protocol=UDP profile=any enable=yes'
    Pop $0
  !endif
!macroend

; Per-machine: Program Files, HKLM and the firewall need an administrator.
!macro NeedAdmin
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_ICONSTOP "$(needAdmin)" /SD IDOK
    SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
!macroend

Function .onInit
  !insertmacro NeedAdmin
  SetShellVarContext all
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ; /D= sets the folder before this runs; otherwise an earlier installation's
  ; folder, otherwise Program Files of the system's own bitness.
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR HKLM "${UNINST_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $INSTDIR == ""
    ${If} ${RunningX64}
      StrCpy $INSTDIR "$PROGRAMFILES64\Quillon"
    ${Else}
      StrCpy $INSTDIR "$PROGRAMFILES32\Quillon"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Quillon"
  ; An earlier installation goes first, through its own uninstaller: an
  ; older build may hold files this one does not know, and only its own
  ; uninstaller lists them. "_?=" keeps it in its folder and makes it wait.
  ReadRegStr $1 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $1 != ""
  ${AndIf} ${FileExists} "$1\uninstall.exe"
    DetailPrint "Removing the earlier installation in $1"
    ExecWait '"$1\uninstall.exe" /S _?=$1' $0
    Delete "$1\uninstall.exe"
    RMDir "$1"
  ${EndIf}

  ${If} ${RunningX64}
    StrCpy $program "Quillon64.exe"
    !insertmacro QuillonInstallFiles64
  ${Else}
    StrCpy $program "Quillon32.exe"
    !insertmacro QuillonInstallFiles32
  ${EndIf}
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${QUILLON_SHORTCUT}.lnk" "$INSTDIR\$program" "" \
    "$INSTDIR\$program" 0 SW_SHOWNORMAL "" "${QUILLON_SHORTCUT_COMMENT}"

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${QUILLON_DISPLAY_NAME}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${QUILLON_VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${QUILLON_PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\$program,0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $0

  !insertmacro Firewall add
SectionEnd

Function un.onInit
  !insertmacro NeedAdmin
  SetShellVarContext all
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro Firewall delete
  Delete "$SMPROGRAMS\${QUILLON_SHORTCUT}.lnk"
  DeleteRegKey HKLM "${UNINST_KEY}"
  ; Both editions' lists: the uninstaller does not need to know which one
  ; it removes. Folders go only when empty, so files a user put there stay.
  !insertmacro QuillonRemoveFiles64
  !insertmacro QuillonRemoveFiles32
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
