// The page looks for an update and installs it, following the download on a channel of its
// own as well as through the download event.
const checked = await invoke('plugin:updater|check');
const channel = new window.__oriel__.Channel();
const onChannel = [];
const finished = new Promise((resolve) => {
  channel.onmessage = (message) => {
    onChannel.push(message);
    if (message.event === 'Finished') resolve();
  };
});
const asEvents = [];
await window.__oriel__.events.listen('oriel://update-download', (event) => asEvents.push(event.payload));
await report('installed', await settle(() => invoke('plugin:updater|download_and_install', {id: checked.id, onEvent: channel})));
await finished;
await new Promise((resolve) => setTimeout(resolve, 500));  // the last event may trail
await report('update', {id: checked.id, channel: onChannel, events: asEvents});
await invoke('done');
