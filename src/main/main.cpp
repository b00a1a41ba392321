#include <iostream>

int main() {
    std::cout << "[Zelvora] starting" << std::endl;
    return 0;
}
