/*
 * Creates a matrix on construction and deletes it on destruction.
 */
#include "GpMatrixScope.h"
#include "gdiplus.h"

GpMatrixScope::GpMatrixScope()
{
    if (GdipCreateMatrix(&m_matrix) != Ok)
        m_matrix = nullptr;
}

GpMatrixScope::~GpMatrixScope()
{
    if (m_matrix)
        GdipDeleteMatrix(m_matrix);
}
