/*
 * Resolves the printed range: a nonzero dialog choice wins over the job's limits.
 */
#include "CPrintInfo.h"

CPrintInfo::CPrintInfo() = default;
CPrintInfo::~CPrintInfo() = default;

UINT CPrintInfo::GetFromPage() const
{
    return m_nFromPage != 0 ? m_nFromPage : m_nMinPage;
}

UINT CPrintInfo::GetToPage() const
{
    return m_nToPage != 0 ? m_nToPage : m_nMaxPage;
}
