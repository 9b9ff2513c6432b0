#pragma once
// Registers a test's own class with the engine's classes before the physics tests' engine starts;
// define one per class at namespace scope in the test file that uses it.
struct PhysicsTestClassRegistration
{
    explicit PhysicsTestClassRegistration(void (*registerClass)());
};
