// Platform code holding a message text, calling into the host.
class DocsBlock {
    static void send(String text) {
// BLOCK
    }
}
