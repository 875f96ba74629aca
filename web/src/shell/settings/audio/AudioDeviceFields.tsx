import { Mic, Volume2 } from 'lucide-react';
import { useId, type ReactNode } from 'react';
import { Button } from '../../../core/ui/Button';
import { MicLevelMeter } from './MicLevelMeter';
import { useAudioDeviceSettings, type AudioDeviceEntry } from './useAudioDeviceSettings';

function DeviceField(props: {
  icon: ReactNode;
  label: string;
  devices: AudioDeviceEntry[];
  value: string;
  onChange: (id: string) => void;
  children?: ReactNode;
}) {
  const id = useId();
  return (
    <div>
      <label htmlFor={id} className="flex items-center gap-1.5 text-[12.5px] font-medium text-fg-2">
        {props.icon}
        {props.label}
      </label>
      <select
        id={id}
        className="mt-1 h-9 w-full rounded-lg border border-line bg-surface px-2 text-[13px] text-fg"
        value={props.value}
        onChange={(e) => props.onChange(e.target.value)}
      >
        {props.devices.map((d) => (
          <option key={d.deviceId || d.label} value={d.deviceId}>
            {d.label}
          </option>
        ))}
      </select>
      {props.children}
    </div>
  );
}

/** The content of the settings card "Dispositivos": permission, microphone with its meter, speaker, test. */
export function AudioDeviceFields() {
  const audio = useAudioDeviceSettings();
  if (audio.hasPermission !== true) {
    return (
      <Button className="w-full" icon={<Mic size={16} />} onClick={() => void audio.requestPermission()}>
        Permitir acesso ao microfone
      </Button>
    );
  }
  return (
    <div className="flex flex-col gap-4">
      <DeviceField
        icon={<Mic size={14} />}
        label="Microfone"
        devices={audio.inputDevices}
        value={audio.selectedInputDevice}
        onChange={audio.selectInputDevice}
      >
        <MicLevelMeter deviceId={audio.selectedInputDevice} active />
      </DeviceField>
      <DeviceField
        icon={<Volume2 size={14} />}
        label="Alto-falante"
        devices={audio.outputDevices}
        value={audio.selectedOutputDevice}
        onChange={audio.selectOutputDevice}
      />
      <div>
        <Button size="sm" icon={<Volume2 size={14} />} onClick={() => void audio.testAudioOutput()}>
          Testar áudio
        </Button>
      </div>
    </div>
  );
}
