// Keeps the simulator library non-empty until its sources exist.
namespace sim {
int placeholder() { return 0; }
}  // namespace sim
