#include "pickers/ufrm_EmployeeSelect.h"

Tfrm_EmployeeSelect* frm_EmployeeSelect = nullptr;
std::string SelectedEmployeeCodes;
std::string SelectedEmployeeNames;

Tfrm_EmployeeSelect::Tfrm_EmployeeSelect(TComponent* owner) : TForm(owner) {}
