// Owns one matrix for the length of a scope and deletes it however the scope
// is left, an exception included.
#pragma once

struct GpMatrix;

class GpMatrixScope {
public:
    // Creates an identity matrix; get() is null when that failed.
    GpMatrixScope();
    ~GpMatrixScope();
    GpMatrixScope(const GpMatrixScope&) = delete;
    GpMatrixScope& operator=(const GpMatrixScope&) = delete;

    GpMatrix* get() const { return m_matrix; }
    operator GpMatrix*() const { return m_matrix; }

private:
    GpMatrix* m_matrix = nullptr;
};
