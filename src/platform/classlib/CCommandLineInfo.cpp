/*
 * Sorts the words of the command line, one ParseParam call each, into a shell command and up to
 * four names. Words must come in order, because the meaning of a plain word depends on the flags
 * and names before it.
 */
#include "CCommandLineInfo.h"

#include "CStringQt.h"

void CCommandLineInfo::ParseParam(const WCHAR* pszParam, BOOL bFlag, BOOL bLast)
{
    const CString param(pszParam);
    if (bFlag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(const CString& flag)
{
    const QString f = ToQString(flag);
    auto is = [&f](const char* name) { return f.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("pt")) {
        m_nShellCommand = FilePrintTo;
    } else if (is("p")) {
        m_nShellCommand = FilePrint;
    } else if (is("Embedding")) {
        // Accepted and ignored: nothing here hosts or serves objects, so the
        // program starts as usual.
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (is("Automation")) {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    }
    // "dde", "Register", "Regserver", "Unregister", "Unregserver" and any
    // other flag: accepted and ignored.
}

void CCommandLineInfo::ParseParamNotFlag(const CString& param)
{
    // Each word fills the first name still empty. After "pt", the words "a.txt Laser Drv Port1"
    // become file, printer, driver and port; without "pt", words after the file name are dropped.
    if (m_strFileName.IsEmpty())
        m_strFileName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = param;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = param;
}

void CCommandLineInfo::ParseLast(BOOL bLast)
{
    // Waits for the last word, so that a print flag after the file name still counts: "a.txt /p"
    // ends as FilePrint.
    if (bLast && m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
}
