; A small program's installer as NSIS builds it, for the tests that install and remove real
; installers through the store. makensis builds it at test time with:
;   -DARCH=x86 or -DARCH=amd64  the installer's processor (NSIS builds 32-bit ones unless told)
;   -DKEY=<name>                the uninstall entry's key and the program's folder
;   -DQUIET                     the entry also names a silent command (QuietUninstallString)
;   -DASKING                    the entry's QuietUninstallString lacks /S, as some installers
;                               write it: the uninstaller then asks before it removes anything
;   -DOUTFILE=<path>            where the installer goes
; The uninstall section waits a few seconds first: NSIS uninstallers copy themselves to a
; temporary folder, start the copy and end at once, so the removal happens after the first
; process has gone.
Unicode true
!ifndef ARCH | KEY | OUTFILE
  !error "ARCH, KEY and OUTFILE are required"
!endif
!if "${ARCH}" == "amd64"
  Target amd64-unicode
!endif

Name "${KEY}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
ShowInstDetails nevershow
ShowUninstDetails nevershow
; Started without /S, the uninstaller asks before it removes anything.
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KEY}"

Function .onInit
!if "${ARCH}" == "amd64"
  SetRegView 64
  StrCpy $INSTDIR "$PROGRAMFILES64\${KEY}"
!else
  StrCpy $INSTDIR "$PROGRAMFILES\${KEY}"
!endif
FunctionEnd

Function un.onInit
!if "${ARCH}" == "amd64"
  SetRegView 64
!endif
FunctionEnd

Section "Programa"
  SetOutPath "$INSTDIR"
  File "leeme.txt"
  SetOutPath "$INSTDIR\datos"
  File "datos.txt"
  WriteUninstaller "$INSTDIR\desinstalar.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${KEY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "1.0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quenvo pruebas"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
!ifdef QUIET
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe" /S'
!endif
!ifdef ASKING
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe"'
!endif
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Sleep 3000
  Delete "$INSTDIR\leeme.txt"
  Delete "$INSTDIR\datos\datos.txt"
  RMDir "$INSTDIR\datos"
  Delete "$INSTDIR\desinstalar.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
