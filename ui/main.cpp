// The thermometer program: one window, driven by its message loop.
#include "ui/Unit1.h"

int main()
{
    Forms::Application->Initialize();
    Forms::Application->SetTitle("DS1621/1624");
    Forms::Application->CreateForm(Form1);
    Forms::Application->Run();
    return 0;
}
